target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/device_identity.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ip_location.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updater.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store_purchases.h
)

# HTML of package-index pages and the bootstrap archive.
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
target_link_libraries(App PRIVATE PkgConfig::GUMBO PkgConfig::LIBARCHIVE)
