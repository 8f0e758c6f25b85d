/*@ by s1 x
