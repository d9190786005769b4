# Makes a database file from the schema and the shipped rows.
#   cmake -DISQL=... -DOUT=... -DSCHEMA=... -DROWS=... -P make_database.cmake
# The file is built under a temporary name and moved into place only when isql succeeded.
set(tmp "${OUT}.new")
file(REMOVE "${tmp}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
set(script "${OUT}.sql")
file(WRITE "${script}"
    "SET SQL DIALECT 3;\n"
    "CREATE DATABASE '${tmp}' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
    "SET NAMES UTF8;\n"
    "INPUT '${SCHEMA}';\n"
    "INPUT '${ROWS}';\n"
    "COMMIT;\n")
execute_process(COMMAND "${ISQL}" -q -b -ch UTF8 -i "${script}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE "${script}")
if(NOT rc EQUAL 0 OR err)
    file(REMOVE "${tmp}")
    message(FATAL_ERROR "isql failed (${rc}): ${out}${err}")
endif()
file(RENAME "${tmp}" "${OUT}")
