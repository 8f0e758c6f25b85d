// expect: nothing verified
