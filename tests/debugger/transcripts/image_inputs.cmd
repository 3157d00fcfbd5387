input 3 4 5 6 0
ports
break 8
c
ports
regs
rs 2
ports
c
c
restart
ports
input 3
c
quit
