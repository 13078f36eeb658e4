// Validates one .glb or .gltf file with the Khronos glTF validator and prints its summary line,
// then every message. Exit code 0 only when there are no errors and no warnings.
// Usage: node tools/gltf-validate.js FILE  (NODE_PATH names the folder holding gltf-validator)
'use strict';
const fs = require('fs');
const validator = require('gltf-validator');

const file = process.argv[2];
if (!file) {
  console.error('usage: node gltf-validate.js FILE');
  process.exit(2);
}
validator
  .validateBytes(new Uint8Array(fs.readFileSync(file)), { maxIssues: 100 })
  .then((report) => {
    const i = report.issues;
    console.log(`errors ${i.numErrors} warnings ${i.numWarnings} infos ${i.numInfos} hints ${i.numHints}`);
    for (const m of i.messages) console.log(`${m.severity} ${m.code} ${m.pointer || ''} ${m.message}`);
    process.exit(i.numErrors === 0 && i.numWarnings === 0 ? 0 : 1);
  })
  .catch((e) => {
    console.error(String(e));
    process.exit(2);
  });
