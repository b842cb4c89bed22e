# The core runner backends (method channel to the host, local helper process) and
# the seed of the core's cache database that the handler copies into the group dir.
target_sources(App PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/helper_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform_channel.cpp
)

# Reached as ":/ArdoVPN/assets/core_db/cache.db" (kCoreCacheSeed).
qt_add_resources(App core_runner_assets
    PREFIX /ArdoVPN
    BASE ${PROJECT_SOURCE_DIR}
    FILES ${PROJECT_SOURCE_DIR}/assets/core_db/cache.db
)
