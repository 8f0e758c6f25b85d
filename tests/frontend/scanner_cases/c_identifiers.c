x' it's a::b::c a:: a:b ::c _9
