# Script mode: copies programs and data into the stage folder.
foreach(f IN ITEMS Image Icon Script Help Temp Pattern Account Plugins Face)
  file(MAKE_DIRECTORY ${STAGE}/${f})
endforeach()
file(COPY ${DESKTOP} ${SERVER} DESTINATION ${STAGE})
foreach(f IN ITEMS Image Icon Script Help Pattern Plugins Face)
  if(EXISTS ${SRC}/data/${f})
    file(COPY ${SRC}/data/${f}/ DESTINATION ${STAGE}/${f})
  endif()
endforeach()
# The till's device settings it starts with: every device simulated.
file(COPY ${SRC}/data/devices.ini DESTINATION ${STAGE})
# A handheld terminal's folder (devices.ini names it in TerminalRoots).
file(COPY ${SRC}/data/Terminal DESTINATION ${STAGE})
# The systemd unit, with the stage folder as the program's folder.
set(VELMOR_SERVER_FOLDER ${STAGE})
configure_file(${SRC}/data/systemd/velmor-server.service ${STAGE}/systemd/velmor-server.service @ONLY)
# Resource files of the demo suite, for 系统设计 → 资源文件 → 装入.
file(COPY ${SRC}/data/demo/Resource/ DESTINATION ${STAGE}/Demo/资源文件)
# A customer's customisation folder, for 系统管理 → 客户定制.
file(COPY ${SRC}/data/demo/Customization/ DESTINATION ${STAGE}/Demo/客户定制)
# A package configuration and its design folder, for 系统设计 → 系统构建.
file(COPY ${SRC}/data/demo/Design/ DESTINATION ${STAGE}/Demo/设计)
# Definition files for the design functions' 装入 (数据元素).
file(COPY ${SRC}/data/demo/Exchange/ DESTINATION ${STAGE}/Demo/交换)
# The package project of 系统设计 → 产品打包, with its design folder inside
# (its databases are written by velmor-demofiles).
file(COPY ${SRC}/data/demo/Package/ DESTINATION ${STAGE}/Demo/打包)
file(COPY ${SRC}/data/demo/Design/销售扩展 DESTINATION ${STAGE}/Demo/打包/设计)
