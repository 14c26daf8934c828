// Where the tests find the project's example programs and the programs of its build.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const REPOSITORY = path.resolve(__dirname, '..', '..', '..', '..');
const EXAMPLES = path.join(REPOSITORY, 'examples');
const VELPREP = process.env.VELPREP || path.join(REPOSITORY, 'build', 'src', 'driver', 'velprep');
// A reason to skip the tests that run velprep, or false.
const noVelprep = !fs.existsSync(VELPREP) && `no velprep at ${VELPREP}: build it or set VELPREP`;

module.exports = { REPOSITORY, EXAMPLES, VELPREP, noVelprep };
