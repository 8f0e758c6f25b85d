int g;
int arr[4];
int *gp;
unsigned long long gu;
struct S { int a; int b; } gs;
int f(void) {
  int v0 = 0, v1 = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0, v6 = 0, v7 = 0, v8 = 0, v9 = 0, v10 = 0, v11 = 0, v12 = 0, v13 = 0, v14 = 0, v15 = 0, v16 = 0, v17 = 0, v18 = 0, v19 = 0, v20 = 0, v21 = 0, v22 = 0, v23 = 0, v24 = 0, v25 = 0, v26 = 0, v27 = 0, v28 = 0, v29 = 0, v30 = 0; int r = 0;
  /*@ Operands op%0 : register<int>(r, "rw") op%1 : register<int>(v0, "rw") op%2 : register<int>(v1, "r") op%3 : register<int>(v2, "r") op%4 : register<int>(v3, "r") op%5 : register<int>(v4, "r") op%6 : register<int>(v5, "r") op%7 : register<int>(v6, "r") op%8 : register<int>(v7, "r") op%9 : register<int>(v8, "r") op%10 : register<int>(v9, "r") op%11 : register<int>(v10, "r") op%12 : register<int>(v11, "r") op%13 : register<int>(v12, "r") op%14 : register<int>(v13, "r") op%15 : register<int>(v14, "r") op%16 : register<int>(v15, "r") op%17 : register<int>(v16, "r") op%18 : register<int>(v17, "r") op%19 : register<int>(v18, "r") op%20 : register<int>(v19, "r") op%21 : register<int>(v20, "r") op%22 : register<int>(v21, "r") op%23 : register<int>(v22, "r") op%24 : register<int>(v23, "r") op%25 : register<int>(v24, "r") op%26 : register<int>(v25, "r") op%27 : register<int>(v26, "r") op%28 : register<int>(v27, "r") */
  asm("movl %2, %0" : "+r"(r), "+r"(v0) : "r"(v1), "r"(v2), "r"(v3), "r"(v4), "r"(v5), "r"(v6), "r"(v7), "r"(v8), "r"(v9), "r"(v10), "r"(v11), "r"(v12), "r"(v13), "r"(v14), "r"(v15), "r"(v16), "r"(v17), "r"(v18), "r"(v19), "r"(v20), "r"(v21), "r"(v22), "r"(v23), "r"(v24), "r"(v25), "r"(v26), "r"(v27));
  return r;
}
