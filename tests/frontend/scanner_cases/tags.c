<check> x </check>  
<step></step>
<symbolic>y</symbolic>
<proof></proof>	
<end></end>
< check>
