%:define X 1
%:if X
%:endif
