int
x = 1;
// comment
yz "a""b" "c"
"d"
#define A \
  1
// lonew#define B \ 2'c'
