set(dir ${PROJECT_SOURCE_DIR}/session)
target_sources(App PRIVATE
  ${dir}/diseno.cpp ${dir}/diseno.h
  ${dir}/home.cpp ${dir}/home.h
  ${dir}/layout_sucursales.cpp ${dir}/layout_sucursales.h
  ${dir}/remembered_password.cpp ${dir}/remembered_password.h
  ${dir}/preference_keys.h
  ${dir}/service_client.cpp ${dir}/service_client.h
  ${dir}/service_config.cpp ${dir}/service_config.h
)
