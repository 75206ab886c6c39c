set(dir ${PROJECT_SOURCE_DIR}/information)
target_sources(App PRIVATE
  ${dir}/promos.cpp ${dir}/promos.h
  ${dir}/banda_titulo.cpp ${dir}/banda_titulo.h
  ${dir}/tarjeta_registro.cpp ${dir}/tarjeta_registro.h
  ${dir}/historial.cpp ${dir}/historial.h
  ${dir}/vista_calendario.cpp ${dir}/vista_calendario.h
  ${dir}/calendario.cpp ${dir}/calendario.h
  ${dir}/perfil.cpp ${dir}/perfil.h
  ${dir}/beneficios.cpp ${dir}/beneficios.h
)
