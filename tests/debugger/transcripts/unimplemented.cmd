c
step
regs
rs
step
set PC 3
step
c
quit
