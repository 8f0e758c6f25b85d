(FF \/ FF)
