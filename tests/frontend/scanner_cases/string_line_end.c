u = "raw
break" ;
