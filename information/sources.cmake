set(dir ${PROJECT_SOURCE_DIR}/information)
target_sources(App PRIVATE
)
