<div className="sky"></div>
