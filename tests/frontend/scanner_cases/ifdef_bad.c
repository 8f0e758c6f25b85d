#ifdef   1X y
