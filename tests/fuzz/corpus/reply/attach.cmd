#ATTACH Stoc.dbf : 10
#ATTACH ../doi : 5
/END
0123456789abcde