# Endpoints of outside services and other build settings. Each is a cache variable
# compiled into one generated header; at run time the environment variable
# ARDO_<NAME> overrides it (tests and users point them elsewhere without rebuilding).

set(ARDO_APP_ID "net.ardovpn.client" CACHE STRING "Application identifier (channel, group, extension names)")
set(ARDO_DNS_REMOTE_URL "https://1.1.1.1/dns-query" CACHE STRING "DoH resolver reached through the proxy")
set(ARDO_DNS_LOCAL_URL "https://223.5.5.5/dns-query" CACHE STRING "DoH resolver reached directly")
set(ARDO_DNS_RESOLVER_URL "udp://223.5.5.5" CACHE STRING "Plain resolver for the DoH host names")
set(ARDO_URL_TEST_URL "http://cp.cloudflare.com/generate_204" CACHE STRING "Latency probe (answers 204)")
set(ARDO_RULE_SET_CDN "https://testingcf.jsdelivr.net" CACHE STRING "CDN mirroring the core's rule sets")
set(ARDO_DIRECT_DOMAIN_SUFFIX "ardovpn.net" CACHE STRING "Domain suffix that always leaves directly")
set(ARDO_HELPER_URL "http://127.0.0.1:9413" CACHE STRING "Local helper process that runs the core (not used on Linux)")
set(ARDO_HELPER_ACCESS_KEY "" CACHE STRING
    "Access value sent to the local helper; empty: a random value per run, handed to the helper on its stdin")

# Fixed inputs of the device identity. They are compiled into the binary, so anyone
# holding it can read them: they make the identifiers match what the service expects,
# they protect nothing.
set(ARDO_IDENTIFIER_SALT "q7z" CACHE STRING "Three ASCII characters appended before the user identifier's MD5")
set(ARDO_ENCRYPTION_PASS_PHRASE "velmora" CACHE STRING "Seven lowercase letters; SHA-256 of it gives the device identifier's AES-128 key")
set(ARDO_NONCE_SUFFIX "tsuvi" CACHE STRING "Five lowercase letters appended to the version for the device identifier's nonce")
if(NOT ARDO_IDENTIFIER_SALT MATCHES "^[ -~][ -~][ -~]$")
    message(FATAL_ERROR "ARDO_IDENTIFIER_SALT must be three printable ASCII characters")
endif()
if(NOT ARDO_ENCRYPTION_PASS_PHRASE MATCHES "^[a-z][a-z][a-z][a-z][a-z][a-z][a-z]$")
    message(FATAL_ERROR "ARDO_ENCRYPTION_PASS_PHRASE must be seven lowercase ASCII letters")
endif()
if(NOT ARDO_NONCE_SUFFIX MATCHES "^[a-z][a-z][a-z][a-z][a-z]$")
    message(FATAL_ERROR "ARDO_NONCE_SUFFIX must be five lowercase ASCII letters")
endif()

# The bootstrap data: a source archive on PEP 503 "simple" pages of a package index and
# its mirrors. Hosts and package names make up the ten pages, walked in this order.
set(ARDO_BOOTSTRAP_INDEX_HOST "https://pypi.org" CACHE STRING "Public package index")
set(ARDO_BOOTSTRAP_MIRROR_A "https://pypi.tuna.tsinghua.edu.cn" CACHE STRING "Package index mirror A")
set(ARDO_BOOTSTRAP_MIRROR_B "https://mirrors.aliyun.com" CACHE STRING "Package index mirror B")
set(ARDO_BOOTSTRAP_MIRROR_C "https://mirrors.cloud.tencent.com" CACHE STRING "Package index mirror C")
set(ARDO_BOOTSTRAP_INDEX_V1 "https://pypi.anaconda.org/ardovpn" CACHE STRING "Further package index V1")
set(ARDO_BOOTSTRAP_INDEX_V2 "https://test.pypi.org" CACHE STRING "Further package index V2")
set(ARDO_BOOTSTRAP_PACKAGE_1 "ardovpn-data" CACHE STRING "First bootstrap package name")
set(ARDO_BOOTSTRAP_PACKAGE_2 "ardovpn-bootstrap" CACHE STRING "Second bootstrap package name")
set(ARDO_BOOTSTRAP_PACKAGE_3 "ardovpn-info" CACHE STRING "Third bootstrap package name")
set(ARDO_BOOTSTRAP_DATA_FOLDER "ardovpn_data" CACHE STRING "Folder inside the package that holds data.json")
# -DARDO_BOOTSTRAP_INDEX_URLS="..." replaces the whole list. {packageN} stands for
# BOOTSTRAP_PACKAGE_N and is filled in at run time, so ARDO_BOOTSTRAP_PACKAGE_N
# overrides a name without a rebuild.
if(NOT ARDO_BOOTSTRAP_INDEX_URLS)
  set(ARDO_BOOTSTRAP_INDEX_URLS
    "${ARDO_BOOTSTRAP_MIRROR_A}/simple/{package1}/ ${ARDO_BOOTSTRAP_MIRROR_B}/pypi/simple/{package1}/ ${ARDO_BOOTSTRAP_INDEX_HOST}/simple/{package1}/ ${ARDO_BOOTSTRAP_MIRROR_C}/pypi/simple/{package1}/ ${ARDO_BOOTSTRAP_MIRROR_A}/simple/{package2}/ ${ARDO_BOOTSTRAP_MIRROR_B}/pypi/simple/{package2}/ ${ARDO_BOOTSTRAP_MIRROR_C}/pypi/simple/{package3}/ ${ARDO_BOOTSTRAP_INDEX_HOST}/simple/{package2}/ ${ARDO_BOOTSTRAP_INDEX_V1}/simple/{package1}/ ${ARDO_BOOTSTRAP_INDEX_V2}/simple/{package1}/"
  )
endif()
# Unpacking bounds: a bigger archive or unpacked total fails that page.
set(ARDO_BOOTSTRAP_MAX_UNPACKED "16777216" CACHE STRING "Largest total of unpacked bytes of one bootstrap archive")
set(ARDO_BOOTSTRAP_MAX_ENTRIES "10000" CACHE STRING "Most entries walked in one bootstrap archive")
set(ARDO_BOOTSTRAP_MAX_ARCHIVE "16777216" CACHE STRING "Largest bootstrap archive download, in bytes")
set(ARDO_BOOTSTRAP_MAX_PAGE "2097152" CACHE STRING "Largest package index page, in bytes")

# Response bodies are cut while they are read: a bigger one fails its request.
set(ARDO_SUBSCRIPTION_MAX_BODY "33554432" CACHE STRING "Largest subscription download, in bytes")
set(ARDO_HTTP_MAX_BODY "2097152" CACHE STRING "Largest backend or IP-lookup answer, in bytes")

# IP geolocation: the primary is asked at "/", the fallback at "/json".
set(ARDO_IP_LOOKUP_PRIMARY "https://ipwho.is" CACHE STRING "Primary IP-geolocation service (base address)")
set(ARDO_IP_LOOKUP_FALLBACK "https://ipapi.co" CACHE STRING "Fallback IP-geolocation service (base address)")

set(_ardo_settings
    APP_ID DNS_REMOTE_URL DNS_LOCAL_URL DNS_RESOLVER_URL URL_TEST_URL RULE_SET_CDN DIRECT_DOMAIN_SUFFIX
    HELPER_URL HELPER_ACCESS_KEY IDENTIFIER_SALT ENCRYPTION_PASS_PHRASE NONCE_SUFFIX
    BOOTSTRAP_INDEX_URLS BOOTSTRAP_PACKAGE_1 BOOTSTRAP_PACKAGE_2 BOOTSTRAP_PACKAGE_3 BOOTSTRAP_DATA_FOLDER
    BOOTSTRAP_MAX_UNPACKED BOOTSTRAP_MAX_ENTRIES BOOTSTRAP_MAX_ARCHIVE BOOTSTRAP_MAX_PAGE
    SUBSCRIPTION_MAX_BODY HTTP_MAX_BODY IP_LOOKUP_PRIMARY IP_LOOKUP_FALLBACK)

set(ARDO_SETTINGS_ENTRIES "")
foreach(name IN LISTS _ardo_settings)
    string(APPEND ARDO_SETTINGS_ENTRIES "    {\"${name}\", R\"ardo(${ARDO_${name}})ardo\"},\n")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings_table.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings_table.h @ONLY)
