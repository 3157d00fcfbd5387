input 3 4 5 6 0
until #done
regs
ports
rs 4
ports
n 2
trace on
c
quit
