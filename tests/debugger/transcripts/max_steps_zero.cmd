step
c
rs
quit
