# Writes a command script (or MCP session) from its template, with every
# "@WASM:<name>@" replaced by the Base64 text of tests/data/plugins/<name>.wat
# as wat2wasm compiles it: plugins travel in scripts the way an agent hands
# them over, as a manifest and the module in Base64.
#
#   cmake -DTEMPLATE=<x.in> -DPLUGINS=<folder of .wat> -DWAT2WASM=<tool>
#         -DOUT=<script> -P make_plugin_script.cmake

cmake_minimum_required(VERSION 3.25)

set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")

# Standard Base64 with "=" padding of a file's bytes.
function(base64_of_file file out_var)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR bytes "${hex_length} / 2")
  set(text "")
  set(i 0)
  while(i LESS bytes)
    set(group 0)
    set(count 0)
    foreach(k RANGE 2)
      math(EXPR at "${i} + ${k}")
      math(EXPR group "${group} << 8")
      if(at LESS bytes)
        math(EXPR pos "${at} * 2")
        string(SUBSTRING "${hex}" ${pos} 2 byte)
        math(EXPR group "${group} | 0x${byte}")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    foreach(shift 18 12 6 0)
      math(EXPR index "(${group} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 symbol)
      string(APPEND text "${symbol}")
    endforeach()
    if(count EQUAL 1)
      string(REGEX REPLACE "..$" "==" text "${text}")
    elseif(count EQUAL 2)
      string(REGEX REPLACE ".$" "=" text "${text}")
    endif()
    math(EXPR i "${i} + 3")
  endwhile()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${TEMPLATE}" script)
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
string(REGEX MATCHALL "@WASM:[a-z_]+@" uses "${script}")
list(REMOVE_DUPLICATES uses)
foreach(use IN LISTS uses)
  string(REGEX REPLACE "^@WASM:([a-z_]+)@$" "\\1" name "${use}")
  set(module "${out_dir}/${name}.wasm")
  execute_process(COMMAND "${WAT2WASM}" "${PLUGINS}/${name}.wat" -o "${module}"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wat2wasm ${PLUGINS}/${name}.wat failed:\n${errors}")
  endif()
  base64_of_file("${module}" encoded)
  string(REPLACE "${use}" "${encoded}" script "${script}")
endforeach()
file(WRITE "${OUT}" "${script}")
