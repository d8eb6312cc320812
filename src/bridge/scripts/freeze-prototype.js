// Placed only when prototypes are to be frozen: no page script can then add to
// or change what every object inherits.
Object.freeze(Object.prototype)
