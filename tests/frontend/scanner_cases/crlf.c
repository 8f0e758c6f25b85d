int
x = 1;
// comment
yz "a""b"
#define A \
  1
// lonew#define B \ 2'c'
