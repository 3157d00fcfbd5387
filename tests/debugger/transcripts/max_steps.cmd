c
step 3
until 200
quit
