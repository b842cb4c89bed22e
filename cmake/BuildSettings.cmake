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

set(_ardo_settings
    APP_ID DNS_REMOTE_URL DNS_LOCAL_URL DNS_RESOLVER_URL URL_TEST_URL RULE_SET_CDN DIRECT_DOMAIN_SUFFIX
    HELPER_URL HELPER_ACCESS_KEY IDENTIFIER_SALT ENCRYPTION_PASS_PHRASE NONCE_SUFFIX)

set(ARDO_SETTINGS_ENTRIES "")
foreach(name IN LISTS _ardo_settings)
    string(APPEND ARDO_SETTINGS_ENTRIES "    {\"${name}\", R\"ardo(${ARDO_${name}})ardo\"},\n")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings_table.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings_table.h @ONLY)
