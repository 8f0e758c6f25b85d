/* A strategy file named array2 brings the Int array texts before itself. */
/*@ include strategies "array2.strategies" */
