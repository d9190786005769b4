# Version information embedded in the program at build time.
#
# trivelnik_embed_version_info(<target>) generates a source file that places the version record
# in the executable's section ".trivelnik.version" and adds it to the target. TExeInfo reads the
# record back from the file on disk (src/app/ExeInfo_elf.cpp describes the layout); a file without
# it reads as "Updated at run-time".

set(TRIVELNIK_VERSIONINFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionInfo.cpp.in)

# The strings of the version information. An empty one is left out of the record.
set(TRIVELNIK_VI_FILE_VERSION "4.0.0.32")
set(TRIVELNIK_VI_PRODUCT_VERSION "4.0.0.0")
set(TRIVELNIK_VI_COMPANY_NAME "Trivelnik")
set(TRIVELNIK_VI_FILE_DESCRIPTION "Trivelnik - plačilni nalogi UPN")
set(TRIVELNIK_VI_INTERNAL_NAME "trivelnik")
set(TRIVELNIK_VI_LEGAL_COPYRIGHT "Copyright (C) Trivelnik")
set(TRIVELNIK_VI_LEGAL_TRADEMARKS "")
set(TRIVELNIK_VI_ORIGINAL_FILE_NAME "trivelnik")
set(TRIVELNIK_VI_PRODUCT_NAME "Trivelnik")
set(TRIVELNIK_VI_COMMENTS "")

# The fixed part: flags and their mask, operating system (0, none of the usual codes names this
# one), file type (1, an application) and file date (0: the executable's modification time).
set(TRIVELNIK_VI_FILE_FLAGS_MASK 63)
set(TRIVELNIK_VI_FILE_FLAGS 0)
set(TRIVELNIK_VI_FILE_OS 0)
set(TRIVELNIK_VI_FILE_TYPE 1)
set(TRIVELNIK_VI_FILE_DATE 0)

# The one translation: Slovenian (0x0424), code page UTF-8 (65001); string table "0424FDE9".
set(TRIVELNIK_VI_LANGUAGE 1060)
set(TRIVELNIK_VI_CODE_PAGE 65001)

# Appends a path and its value to the record text <out>, as C string literals.
function(_trivelnik_vi_entry out path value)
    if(value STREQUAL "")
        return()
    endif()
    set(text "${${out}}")
    foreach(part IN ITEMS "${path}" "${value}")
        string(REPLACE "\\" "\\\\" part "${part}")
        string(REPLACE "\"" "\\\"" part "${part}")
        string(APPEND text "    \"${part}\" \"\\0\"\n")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(trivelnik_embed_version_info target)
    math(EXPR table_language "${TRIVELNIK_VI_LANGUAGE}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR table_code_page "${TRIVELNIK_VI_CODE_PAGE}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${table_language}" 2 -1 table_language)
    string(SUBSTRING "${table_code_page}" 2 -1 table_code_page)
    foreach(var IN ITEMS table_language table_code_page)
        string(LENGTH "${${var}}" length)
        while(length LESS 4)
            set(${var} "0${${var}}")
            math(EXPR length "${length} + 1")
        endwhile()
        string(TOUPPER "${${var}}" ${var})
    endforeach()
    set(strings "\\StringFileInfo\\${table_language}${table_code_page}\\")

    set(entries "")
    _trivelnik_vi_entry(entries "\\FileFlagsMask" "${TRIVELNIK_VI_FILE_FLAGS_MASK}")
    _trivelnik_vi_entry(entries "\\FileFlags" "${TRIVELNIK_VI_FILE_FLAGS}")
    _trivelnik_vi_entry(entries "\\FileOS" "${TRIVELNIK_VI_FILE_OS}")
    _trivelnik_vi_entry(entries "\\FileType" "${TRIVELNIK_VI_FILE_TYPE}")
    _trivelnik_vi_entry(entries "\\FileDate" "${TRIVELNIK_VI_FILE_DATE}")
    _trivelnik_vi_entry(entries "\\VarFileInfo\\Translation" "${TRIVELNIK_VI_LANGUAGE} ${TRIVELNIK_VI_CODE_PAGE}")
    _trivelnik_vi_entry(entries "${strings}CompanyName" "${TRIVELNIK_VI_COMPANY_NAME}")
    _trivelnik_vi_entry(entries "${strings}FileDescription" "${TRIVELNIK_VI_FILE_DESCRIPTION}")
    _trivelnik_vi_entry(entries "${strings}FileVersion" "${TRIVELNIK_VI_FILE_VERSION}")
    _trivelnik_vi_entry(entries "${strings}InternalName" "${TRIVELNIK_VI_INTERNAL_NAME}")
    _trivelnik_vi_entry(entries "${strings}LegalCopyright" "${TRIVELNIK_VI_LEGAL_COPYRIGHT}")
    _trivelnik_vi_entry(entries "${strings}LegalTradeMarks" "${TRIVELNIK_VI_LEGAL_TRADEMARKS}")
    _trivelnik_vi_entry(entries "${strings}OriginalFileName" "${TRIVELNIK_VI_ORIGINAL_FILE_NAME}")
    _trivelnik_vi_entry(entries "${strings}ProductName" "${TRIVELNIK_VI_PRODUCT_NAME}")
    _trivelnik_vi_entry(entries "${strings}ProductVersion" "${TRIVELNIK_VI_PRODUCT_VERSION}")
    _trivelnik_vi_entry(entries "${strings}Comments" "${TRIVELNIK_VI_COMMENTS}")

    set(TRIVELNIK_VI_TARGET ${target})
    set(TRIVELNIK_VI_ENTRIES "${entries}")
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.cpp)
    configure_file(${TRIVELNIK_VERSIONINFO_TEMPLATE} ${generated} @ONLY)
    target_sources(${target} PRIVATE ${generated})
endfunction()
