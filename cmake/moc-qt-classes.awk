# Prints the name of every class of a Qt header that is a QObject (declares
# Q_OBJECT in its body), one a line.
FNR == 1 { name = "" }
/^class +([A-Z0-9_]+_EXPORT +)?Q[A-Za-z0-9_]+ *(:|\{|$)/ {
  name = $2
  if (name ~ /_EXPORT$/) name = $3
  sub(/[:{].*/, "", name)
}
/^ *Q_OBJECT/ { if (name != "") print name }
