/* Puts dollar signs, double colons and quotes at name edges. */
x$ $y a::b a:: a:b ::c _9 case'a': Q'a'
