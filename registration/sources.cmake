set(dir ${PROJECT_SOURCE_DIR}/registration)
target_sources(App PRIVATE
  ${dir}/modo_registro.cpp ${dir}/modo_registro.h ${dir}/estado_registro.h
  ${dir}/fila_doce.cpp ${dir}/fila_doce.h ${dir}/boton_imagen.cpp ${dir}/boton_imagen.h
  ${dir}/camera_box.cpp ${dir}/camera_box.h ${dir}/foto_retenida.cpp ${dir}/foto_retenida.h
  ${dir}/vista_registro.cpp ${dir}/vista_registro.h
  ${dir}/pantalla_registro.cpp ${dir}/pantalla_registro.h ${dir}/ubicacion.cpp
  ${dir}/captura.cpp ${dir}/envio.cpp
  ${dir}/completo.cpp ${dir}/completo.h ${dir}/sinfoto.cpp ${dir}/sinfoto.h
  ${dir}/sinubicacion.cpp ${dir}/sinubicacion.h ${dir}/sinnada.cpp ${dir}/sinnada.h
)
target_sources(App PRIVATE ${dir}/avisero.cpp ${dir}/avisero.h)
# The photo of a capture is prepared on a worker thread.
find_package(Qt6 REQUIRED COMPONENTS Concurrent)
target_link_libraries(App PRIVATE Qt6::Concurrent)
