an earlier result
