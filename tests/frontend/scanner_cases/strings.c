s = "\x41\x42" "c\?\'\"\\"
  "d";
t = "one\
two";
v = "\n\t\r\a\b\f\v\101\7";
