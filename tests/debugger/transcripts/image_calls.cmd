step
step 2
next
stack
step
step
stack
finish
rs 3
stack
until 18
watch 255
info break
set R0 1
trace on
step
trace off
c
quit
