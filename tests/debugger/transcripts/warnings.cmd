list
c
quit
