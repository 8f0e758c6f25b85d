#if 1
#endif
  #  if  	
