if x:
	y = 1
	# a

  # b
\
# c
	z = (
  # in brackets
	)
s = """
# in a string
"""
