# cmake -DIN=FILE -DOUT=COPY -DNS=NAME -P wrap_test_source.cmake
#
# Writes COPY: the test file FILE with everything after its last #include
# inside `namespace NAME`, and every macro it defines undefined at its end.
# Test files are compiled several to one unit (see tests/CMakeLists.txt);
# the namespace keeps the helpers each file keeps at file scope (anonymous
# namespaces, using-directives) from meeting those of the others, and #line
# keeps diagnostics and debug information on FILE's own lines.
file(READ "${IN}" text)
set(split 0)
string(FIND "${text}" "\n#include" last REVERSE)
if(last GREATER -1)
  math(EXPR from "${last} + 1")
  string(SUBSTRING "${text}" ${from} -1 tail)
  string(FIND "${tail}" "\n" eol)
  if(eol GREATER -1)
    math(EXPR split "${from} + ${eol} + 1")
  else()
    string(LENGTH "${text}" split)
  endif()
elseif(text MATCHES "^#include")
  string(FIND "${text}" "\n" eol)
  math(EXPR split "${eol} + 1")
endif()
string(SUBSTRING "${text}" 0 ${split} head)
string(SUBSTRING "${text}" ${split} -1 body)
string(REGEX MATCHALL "\n" breaks "\n${head}")
list(LENGTH breaks line)
set(undefs "")
string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*define[ \t]+[A-Za-z_][A-Za-z_0-9]*" defines "${text}")
foreach(define IN LISTS defines)
  string(REGEX REPLACE ".*define[ \t]+" "" macro "${define}")
  string(APPEND undefs "#undef ${macro}\n")
endforeach()
set(out "#line 1 \"${IN}\"\n${head}namespace ${NS} {\n#line ${line} \"${IN}\"\n${body}\n}  // namespace ${NS}\n${undefs}")
# Rewritten only when changed, so that an unchanged copy does not rebuild its unit.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${out}")
