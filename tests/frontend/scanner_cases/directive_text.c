#error this configuration is not supported
#pragma a "b /* c
#pragma d \
 e
