c
quit
