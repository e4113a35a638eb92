# The coefficient file of the scale runs: a real polynomial for every one of
# the 100 channels, and the two alternate rows of the dual-range channel, so
# that every value goes the whole way.
#   awk -f bench/scale_echocoef.awk > echocoef.csv
BEGIN {
  for (c = 0; c < 100; c++)
    printf "C%d,%d,Channel %d,%.3f,%.4f,%s,0,0,0,V,0,0,end\n", c, c, c, -40 + c * 0.731, 0.0123 * (c % 7 + 1), (c % 3 ? "1E-06" : "0")
  print "C128,128,Range low,1.5,0.25,0,0,0,0,V,0,0,end"
  print "C128,128,Range high,-3.25,0.5,0,0,0,0,V,0,0,end"
  print "NOTES,,,,,,,,,,,,"
}
