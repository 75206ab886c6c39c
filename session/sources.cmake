set(dir ${PROJECT_SOURCE_DIR}/session)
target_sources(App PRIVATE
  ${dir}/home.cpp ${dir}/home.h
  ${dir}/layout_sucursales.cpp ${dir}/layout_sucursales.h
  ${dir}/remembered_password.cpp ${dir}/remembered_password.h
)
