set(dir ${PROJECT_SOURCE_DIR}/registration)
target_sources(App PRIVATE
)
