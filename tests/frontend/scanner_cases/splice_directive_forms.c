%\
:define X 1
#error one \
two "a\
b" end
#pragma p "x
y
junk \
#else
