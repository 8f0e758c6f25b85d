s = "\x41\x42" "c\?\'\"\\"
  "d";
t = "one\
two";
u = "raw
break" ;
v = "\n\t\r\a\b\f\v\101\7";
