list
break #loop
break :7
break :1
break :10
break :11
break #nope
break $start
info break
delete 4
c
c
watch port 0
c
rs
list
delete
until :9
mem $START
mem #loop 5
c
quit
