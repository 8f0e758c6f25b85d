int a;
#def\
ine \
 1x
