# Subscription parsing. Clash YAML is read with libyaml (see tree_reader.h for why).
pkg_check_modules(LIBYAML REQUIRED IMPORTED_TARGET yaml-0.1)
target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clash2kite.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_option_fields.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kite2sing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/outbound_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sing2sing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tree_reader.cpp
)
target_link_libraries(App PRIVATE PkgConfig::LIBYAML)
