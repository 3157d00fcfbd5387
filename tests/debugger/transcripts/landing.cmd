break 4
break 14
step 3
step
step 2
next

step 0

rs
disable 1
restart
step 3
next
quit
